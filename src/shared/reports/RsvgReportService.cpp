#include "shared/reports/RsvgReportService.h"

#include "shared/reports/HarfBuzzTextMeasurer.h"
#include "shared/reports/ReportError.h"
#include "shared/reports/RsvgPageConverter.h"
#include "shared/reports/SVGReportRenderer.h"
#include "shared/utilities/FreedMemory.h"

#include <QPromise>
#include <QThreadPool>

#include <pthread.h>
#include <time.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace quorva {
namespace {

// The CPU time a thread has used so far, read from any thread.
class ThreadCpuClock {
public:
    // The calling thread's clock.
    void captureCallingThread() {
        clockid_t clock;
        if (pthread_getcpuclockid(pthread_self(), &clock) == 0) {
            m_clock = clock;
            m_valid = true;
        }
    }
    std::chrono::nanoseconds used() const {
        timespec spent{};
        if (!m_valid || clock_gettime(m_clock, &spent) != 0)
            return {};
        return std::chrono::seconds(spent.tv_sec) + std::chrono::nanoseconds(spent.tv_nsec);
    }

private:
    std::atomic<clockid_t> m_clock{};
    std::atomic<bool> m_valid = false;
};

// The converter and the one thread that uses it. Conversions queue here; the thread ends once the
// service is gone and the queue is empty. A conversion stuck past its timeout only delays the ones
// queued behind it, which then time out in turn.
class ConversionThread {
public:
    using Task = std::function<void(ReportPageConverter&)>;

    static std::shared_ptr<ConversionThread> start(std::unique_ptr<ReportPageConverter> converter) {
        auto thread = std::shared_ptr<ConversionThread>(new ConversionThread(std::move(converter)));
        std::thread([thread] { thread->run(); }).detach(); // may throw std::system_error
        return thread;
    }

    void submit(Task task) {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
        m_wake.notify_one();
    }

    void stop() {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_wake.notify_one();
    }

    // Grows while the thread works; a conversion that holds still is stuck.
    std::chrono::nanoseconds cpuTimeUsed() const { return m_cpu.used(); }

private:
    explicit ConversionThread(std::unique_ptr<ReportPageConverter> converter)
        : m_converter(std::move(converter)) {}

    void run() {
        m_cpu.captureCallingThread();
        for (;;) {
            Task task;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return m_stopping || !m_tasks.empty(); });
                if (m_tasks.empty())
                    return;
                task = std::move(m_tasks.front());
                m_tasks.pop_front();
            }
            task(*m_converter);
            // A page of a long range makes cairo and librsvg allocate a lot, all freed by now.
            returnFreedMemory();
        }
    }

    std::unique_ptr<ReportPageConverter> m_converter;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Task> m_tasks;
    bool m_stopping = false;
    ThreadCpuClock m_cpu;
};

// The outcome of one conversion: the first of result, failure and timeout wins.
class ConversionOutcome {
public:
    // Less CPU time than this in a whole timeout is a thread woken now and then, not working.
    static constexpr std::chrono::milliseconds minimumProgress{10};

    void finish(QByteArray bytes, std::exception_ptr error) {
        std::lock_guard lock(m_mutex);
        if (m_finished)
            return;
        m_finished = true;
        m_bytes = std::move(bytes);
        m_error = std::move(error);
        m_done.notify_all();
    }

    // Waits for the outcome while the conversion moves: it fails once a whole timeout has passed
    // in which the converter's thread used no CPU time (stuck, or waiting for something that never
    // comes). A slow or busy machine only makes it take longer.
    QByteArray wait(std::chrono::milliseconds timeout,
                    const std::function<std::chrono::nanoseconds()>& progress) {
        std::unique_lock lock(m_mutex);
        std::chrono::nanoseconds seen = progress();
        for (;;) {
            if (m_done.wait_for(lock, timeout, [this] { return m_finished; }))
                break;
            const std::chrono::nanoseconds now = progress();
            if (now > seen + minimumProgress) {
                seen = now;
                continue;
            }
            m_finished = true;
            m_error =
                std::make_exception_ptr(ReportError::renderingFailed(QStringLiteral("Navigation timeout")));
            break;
        }
        if (m_error)
            std::rethrow_exception(m_error);
        return m_bytes;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    QByteArray m_bytes;
    std::exception_ptr m_error;
};

} // namespace

struct RsvgReportService::Shared {
    Environment environment;
    std::mutex converterMutex;
    std::shared_ptr<ConversionThread> converter;

    const TextMeasurer& measurer() const {
        return environment.measurer ? *environment.measurer : HarfBuzzTextMeasurer::shared();
    }

    // Created on the first conversion and kept for all later ones.
    std::shared_ptr<ConversionThread> ensureConverter() {
        std::lock_guard lock(converterMutex);
        if (!converter) {
            try {
                std::unique_ptr<ReportPageConverter> pageConverter =
                    environment.makeConverter ? environment.makeConverter()
                                              : std::make_unique<RsvgPageConverter>();
                if (pageConverter)
                    converter = ConversionThread::start(std::move(pageConverter));
            } catch (const std::exception&) {
                converter.reset();
            }
        }
        if (!converter)
            throw ReportError::renderingFailed(QStringLiteral("Failed to create WebView"));
        return converter;
    }

    QByteArray convert(const QString& svg, Output output) {
        const std::shared_ptr<ConversionThread> thread = ensureConverter();
        auto outcome = std::make_shared<ConversionOutcome>();
        thread->submit([outcome, svg, output](ReportPageConverter& pageConverter) {
            try {
                outcome->finish(output == Output::Pdf ? pageConverter.toPDF(svg) : pageConverter.toPNG(svg),
                                nullptr);
            } catch (...) {
                outcome->finish({}, std::current_exception());
            }
        });
        return outcome->wait(environment.timeout, [thread] { return thread->cpuTimeUsed(); });
    }
};

RsvgReportService::RsvgReportService() : RsvgReportService(Environment{}) {}

RsvgReportService::RsvgReportService(Environment environment) : m_shared(std::make_shared<Shared>()) {
    m_shared->environment = std::move(environment);
}

RsvgReportService::~RsvgReportService() {
    std::lock_guard lock(m_shared->converterMutex);
    if (m_shared->converter)
        m_shared->converter->stop();
}

QFuture<QByteArray> RsvgReportService::generatePDF(const QList<TimeRecord>& records, const QList<Tag>& tags,
                                                   const ReportOptions& options,
                                                   ImageProvider imageProvider) {
    return generate(Output::Pdf, records, tags, options, std::move(imageProvider));
}

QFuture<QByteArray> RsvgReportService::generateSVG(const QList<TimeRecord>& records, const QList<Tag>& tags,
                                                   const ReportOptions& options,
                                                   ImageProvider imageProvider) {
    return generate(Output::Svg, records, tags, options, std::move(imageProvider));
}

QFuture<QByteArray> RsvgReportService::generatePNG(const QList<TimeRecord>& records, const QList<Tag>& tags,
                                                   const ReportOptions& options,
                                                   ImageProvider imageProvider) {
    return generate(Output::Png, records, tags, options, std::move(imageProvider));
}

QFuture<QByteArray> RsvgReportService::generate(Output output, const QList<TimeRecord>& records,
                                                const QList<Tag>& tags, const ReportOptions& options,
                                                ImageProvider imageProvider) {
    auto promise = std::make_shared<QPromise<QByteArray>>();
    QFuture<QByteArray> future = promise->future();
    promise->start();
    // The global pool is drained before the process ends, so no job outlives the statics it uses.
    QThreadPool::globalInstance()->start([shared = m_shared, promise, output, records, tags, options,
                                          imageProvider] {
        try {
            const ReportLocale locale = shared->environment.locale.value_or(ReportLocale::system());
            const ReportData data =
                ReportDataBuilder::build(records, tags, options, locale, shared->environment.now);
            const SVGReportRenderer renderer(shared->measurer(), locale);
            const QString svg = imageProvider ? renderer.render(data, *imageProvider) : renderer.render(data);
            if (output == Output::Svg) {
                const QByteArray bytes = svg.toUtf8();
                if (bytes.isEmpty())
                    throw ReportError::svgGenerationFailed();
                promise->addResult(bytes);
            } else {
                promise->addResult(shared->convert(svg, output));
            }
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
        returnFreedMemory();
    });
    return future;
}

} // namespace quorva

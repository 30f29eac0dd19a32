#include "FirstFrameWarmUp.h"

#include "app/components/CalendarContext.h"
#include "app/components/Icons.h"
#include "shared/utilities/DateFormatters.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLocale>

#include <fontconfig/fontconfig.h>

#include <utility>

namespace quorva {

FirstFrameWarmUp::FirstFrameWarmUp() : m_thread(&FirstFrameWarmUp::run, this) {}

FirstFrameWarmUp::~FirstFrameWarmUp() {
    finish();
}

void FirstFrameWarmUp::applicationMade() {
    release(true);
}

void FirstFrameWarmUp::finish() {
    release(false);
    if (m_thread.joinable())
        m_thread.join();
}

void FirstFrameWarmUp::release(bool withApplication) {
    if (std::exchange(m_released, true))
        return;
    m_withApplication = withApplication;
    m_application.count_down();
}

void FirstFrameWarmUp::run() {
    // The font configuration, read once for the whole program (Qt's font database asks for it).
    FcInit();
    // ICU keeps the locale's data it reads: the history's weeks, the date fields' format and the
    // captions' patterns.
    CalendarSettings::system();
    for (const char16_t* skeleton : {DateFormatters::shortDateSkeleton, DateFormatters::longDateSkeleton,
                                     DateFormatters::monthOfYearSkeleton})
        LocaleDateFormat::bestPattern(QString::fromUtf16(skeleton), QLocale());

    m_application.wait();
    if (!m_withApplication)
        return;
    // The first text laid out lists every font and looks up the window font's fallbacks; the font
    // database and what it found are shared by all threads.
    QFontMetricsF(QGuiApplication::font()).height();
    // The first theme icon reads the theme's index; the first SVG loads the engine that draws it.
    // Looked up only: a pixmap is the main thread's to make.
    for (const char* symbol : {"gear", "pin"})
        Icons::icon(QString::fromLatin1(symbol)).availableSizes();
}

} // namespace quorva

// GLib's headers use "signals" as a member name, which Qt defines as a macro: include them first.
#include <cairo-pdf.h>
#include <cairo.h>
#include <librsvg/rsvg.h>

#include "shared/reports/RsvgPageConverter.h"

#include "shared/reports/ReportError.h"

#include <dlfcn.h>

#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>

namespace quorva {
namespace {

// librsvg, and with it cairo, Pango and GLib, loaded on the first conversion rather than when the
// program starts: few sessions make a report, and together they are some fifty libraries that
// every start-up would map and relocate. The library stays loaded once it is.
struct Rsvg {
    decltype(&g_object_unref) objectUnref;
    decltype(&g_error_free) errorFree;
    decltype(&g_memory_input_stream_new_from_data) memoryStream;
    decltype(&rsvg_handle_new_from_stream_sync) handleFromStream;
    decltype(&rsvg_handle_set_dpi) setDpi;
    decltype(&rsvg_handle_render_document) renderDocument;
    decltype(&cairo_surface_destroy) surfaceDestroy;
    decltype(&cairo_destroy) destroy;
    decltype(&cairo_status_to_string) statusToString;
    decltype(&cairo_pdf_surface_create_for_stream) pdfSurface;
    decltype(&cairo_surface_status) surfaceStatus;
    decltype(&cairo_create) create;
    decltype(&cairo_status) status;
    decltype(&cairo_surface_finish) surfaceFinish;
    decltype(&cairo_image_surface_create) imageSurface;
    decltype(&cairo_scale) scale;
    decltype(&cairo_surface_flush) surfaceFlush;
    decltype(&cairo_surface_write_to_png_stream) writePng;
};

template <typename Function> bool resolve(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

std::optional<Rsvg> loadRsvg() {
    // The library's own dependencies (cairo, GIO, GObject, GLib) answer through its handle.
    void* library = dlopen("librsvg-2.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return std::nullopt;
    Rsvg rsvg{};
    const bool complete = resolve(library, "g_object_unref", rsvg.objectUnref) &&
                          resolve(library, "g_error_free", rsvg.errorFree) &&
                          resolve(library, "g_memory_input_stream_new_from_data", rsvg.memoryStream) &&
                          resolve(library, "rsvg_handle_new_from_stream_sync", rsvg.handleFromStream) &&
                          resolve(library, "rsvg_handle_set_dpi", rsvg.setDpi) &&
                          resolve(library, "rsvg_handle_render_document", rsvg.renderDocument) &&
                          resolve(library, "cairo_surface_destroy", rsvg.surfaceDestroy) &&
                          resolve(library, "cairo_destroy", rsvg.destroy) &&
                          resolve(library, "cairo_status_to_string", rsvg.statusToString) &&
                          resolve(library, "cairo_pdf_surface_create_for_stream", rsvg.pdfSurface) &&
                          resolve(library, "cairo_surface_status", rsvg.surfaceStatus) &&
                          resolve(library, "cairo_create", rsvg.create) &&
                          resolve(library, "cairo_status", rsvg.status) &&
                          resolve(library, "cairo_surface_finish", rsvg.surfaceFinish) &&
                          resolve(library, "cairo_image_surface_create", rsvg.imageSurface) &&
                          resolve(library, "cairo_scale", rsvg.scale) &&
                          resolve(library, "cairo_surface_flush", rsvg.surfaceFlush) &&
                          resolve(library, "cairo_surface_write_to_png_stream", rsvg.writePng);
    if (!complete)
        return std::nullopt;
    return rsvg;
}

// The loaded library; throws the rendering failure when it cannot be loaded.
const Rsvg& rsvg() {
    static const std::optional<Rsvg> loaded = loadRsvg();
    if (!loaded)
        throw ReportError::renderingFailed(QStringLiteral("librsvg cannot be loaded"));
    return *loaded;
}

struct HandleDeleter {
    void operator()(RsvgHandle* handle) const { rsvg().objectUnref(handle); }
};
struct SurfaceDeleter {
    void operator()(cairo_surface_t* surface) const { rsvg().surfaceDestroy(surface); }
};
struct ContextDeleter {
    void operator()(cairo_t* context) const { rsvg().destroy(context); }
};
using Handle = std::unique_ptr<RsvgHandle, HandleDeleter>;
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using Context = std::unique_ptr<cairo_t, ContextDeleter>;

QString takeMessage(GError* error) {
    const QString message = error ? QString::fromUtf8(error->message) : QStringLiteral("unknown error");
    if (error)
        rsvg().errorFree(error);
    return message;
}

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<QByteArray*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// The "page load": parsing the document. We wrote it ourselves (no DTD, no entities, no references
// between elements), so the parser's size limits only get in the way: with them an image of a few
// megabytes would make the whole report unreadable.
Handle load(const QString& svg) {
    const QByteArray bytes = svg.toUtf8();
    GInputStream* stream = rsvg().memoryStream(bytes.constData(), bytes.size(), nullptr);
    GError* error = nullptr;
    Handle handle(rsvg().handleFromStream(stream, nullptr, RSVG_HANDLE_FLAG_UNLIMITED, nullptr, &error));
    rsvg().objectUnref(stream);
    if (!handle)
        throw ReportError::renderingFailed(takeMessage(error));
    rsvg().setDpi(handle.get(), 72); // one SVG unit is one point
    return handle;
}

void draw(RsvgHandle* handle, cairo_t* context) {
    const RsvgRectangle page{0, 0, RsvgPageConverter::kPageWidth, RsvgPageConverter::kPageHeight};
    GError* error = nullptr;
    if (!rsvg().renderDocument(handle, context, &page, &error))
        throw ReportError::renderingFailed(takeMessage(error));
}

void throwIfFailed(cairo_status_t status) {
    if (status != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error(rsvg().statusToString(status));
}

} // namespace

QByteArray RsvgPageConverter::toPDF(const QString& svg) {
    const Handle handle = load(svg);
    QByteArray pdf;
    Surface surface(rsvg().pdfSurface(appendBytes, &pdf, kPageWidth, kPageHeight));
    throwIfFailed(rsvg().surfaceStatus(surface.get()));
    {
        Context context(rsvg().create(surface.get()));
        draw(handle.get(), context.get());
        throwIfFailed(rsvg().status(context.get()));
    }
    rsvg().surfaceFinish(surface.get());
    throwIfFailed(rsvg().surfaceStatus(surface.get()));
    return pdf;
}

QByteArray RsvgPageConverter::toPNG(const QString& svg) {
    const Handle handle = load(svg);
    Surface surface(rsvg().imageSurface(CAIRO_FORMAT_ARGB32, static_cast<int>(kPageWidth) * kPixelScale,
                                        static_cast<int>(kPageHeight) * kPixelScale));
    if (rsvg().surfaceStatus(surface.get()) != CAIRO_STATUS_SUCCESS)
        throw ReportError::pngGenerationFailed();
    {
        Context context(rsvg().create(surface.get()));
        rsvg().scale(context.get(), kPixelScale, kPixelScale);
        draw(handle.get(), context.get());
    }
    rsvg().surfaceFlush(surface.get());
    QByteArray png;
    if (rsvg().writePng(surface.get(), appendBytes, &png) != CAIRO_STATUS_SUCCESS || png.isEmpty())
        throw ReportError::pngGenerationFailed();
    return png;
}

} // namespace quorva

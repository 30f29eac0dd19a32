// GLib's headers use "signals" as a member name, which Qt defines as a macro: include them first.
#include <cairo-pdf.h>
#include <cairo.h>
#include <librsvg/rsvg.h>

#include "shared/reports/RsvgPageConverter.h"

#include "shared/reports/ReportError.h"

#include <memory>
#include <stdexcept>

namespace quorva {
namespace {

struct HandleDeleter {
    void operator()(RsvgHandle* handle) const { g_object_unref(handle); }
};
struct SurfaceDeleter {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextDeleter {
    void operator()(cairo_t* context) const { cairo_destroy(context); }
};
using Handle = std::unique_ptr<RsvgHandle, HandleDeleter>;
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using Context = std::unique_ptr<cairo_t, ContextDeleter>;

QString takeMessage(GError* error) {
    const QString message = error ? QString::fromUtf8(error->message) : QStringLiteral("unknown error");
    if (error)
        g_error_free(error);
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
    GInputStream* stream = g_memory_input_stream_new_from_data(bytes.constData(), bytes.size(), nullptr);
    GError* error = nullptr;
    Handle handle(
        rsvg_handle_new_from_stream_sync(stream, nullptr, RSVG_HANDLE_FLAG_UNLIMITED, nullptr, &error));
    g_object_unref(stream);
    if (!handle)
        throw ReportError::renderingFailed(takeMessage(error));
    rsvg_handle_set_dpi(handle.get(), 72); // one SVG unit is one point
    return handle;
}

void draw(RsvgHandle* handle, cairo_t* context) {
    const RsvgRectangle page{0, 0, RsvgPageConverter::kPageWidth, RsvgPageConverter::kPageHeight};
    GError* error = nullptr;
    if (!rsvg_handle_render_document(handle, context, &page, &error))
        throw ReportError::renderingFailed(takeMessage(error));
}

void throwIfFailed(cairo_status_t status) {
    if (status != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error(cairo_status_to_string(status));
}

} // namespace

QByteArray RsvgPageConverter::toPDF(const QString& svg) {
    const Handle handle = load(svg);
    QByteArray pdf;
    Surface surface(cairo_pdf_surface_create_for_stream(appendBytes, &pdf, kPageWidth, kPageHeight));
    throwIfFailed(cairo_surface_status(surface.get()));
    {
        Context context(cairo_create(surface.get()));
        draw(handle.get(), context.get());
        throwIfFailed(cairo_status(context.get()));
    }
    cairo_surface_finish(surface.get());
    throwIfFailed(cairo_surface_status(surface.get()));
    return pdf;
}

QByteArray RsvgPageConverter::toPNG(const QString& svg) {
    const Handle handle = load(svg);
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32,
                                               static_cast<int>(kPageWidth) * kPixelScale,
                                               static_cast<int>(kPageHeight) * kPixelScale));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        throw ReportError::pngGenerationFailed();
    {
        Context context(cairo_create(surface.get()));
        cairo_scale(context.get(), kPixelScale, kPixelScale);
        draw(handle.get(), context.get());
    }
    cairo_surface_flush(surface.get());
    QByteArray png;
    if (cairo_surface_write_to_png_stream(surface.get(), appendBytes, &png) != CAIRO_STATUS_SUCCESS ||
        png.isEmpty())
        throw ReportError::pngGenerationFailed();
    return png;
}

} // namespace quorva

// The player window's first frame as its X window's background, so that the
// server fills the window with it the moment the window manager maps it,
// before the toolkit has painted anything.
#include "converter/qt/first_frame.h"

#include <QGuiApplication>
#include <QImage>
#include <QWidget>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>

namespace converter {

namespace {

// The image into pixmap, a band of rows a request.
void PutRows(xcb_connection_t* c, xcb_pixmap_t pixmap, xcb_gcontext_t gc, const QImage& image)
{
    const std::uint32_t rowBytes = static_cast<std::uint32_t>(image.bytesPerLine());
    // The longest request the server takes, in bytes, less its header.
    const std::uint32_t most = xcb_get_maximum_request_length(c) * 4u - 64u;
    const int band = std::max(1, static_cast<int>(most / rowBytes));
    for (int y = 0; y < image.height(); y += band) {
        const int rows = std::min(band, image.height() - y);
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, static_cast<std::uint16_t>(image.width()),
                      static_cast<std::uint16_t>(rows), 0, static_cast<std::int16_t>(y), 0, 24,
                      rowBytes * static_cast<std::uint32_t>(rows), image.constScanLine(y));
    }
}

}  // namespace

void PaintFirstFrame(QWidget& window)
{
    // Only Qt's X11 platform draws on the X server (the offscreen one may
    // speak X too, for OpenGL, without any window there).
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c) return;
    const auto id = static_cast<xcb_window_t>(window.winId());
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr);
    if (!geometry) return;
    const int depth = geometry->depth, width = geometry->width, height = geometry->height;
    std::free(geometry);
    // The usual visual: 24 bits of red, green and blue in 32-bit pixels,
    // in the byte order of this machine.
    const xcb_setup_t* setup = xcb_get_setup(c);
    if (depth != 24 || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) return;
    QImage frame = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (frame.isNull()) return;
    frame = frame.copy(0, 0, width, height);

    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    xcb_create_pixmap(c, 24, pixmap, id, static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height));
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, pixmap, 0, nullptr);
    PutRows(c, pixmap, gc, frame);
    const std::uint32_t background = pixmap;
    xcb_change_window_attributes(c, id, XCB_CW_BACK_PIXMAP, &background);
    // The window holds the pixmap as long as it needs it.
    xcb_free_gc(c, gc);
    xcb_free_pixmap(c, pixmap);
    xcb_flush(c);
}

}  // namespace converter

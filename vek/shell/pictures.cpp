// The debugger's pictures painted from their drawings (see picture in
// shell.h and vek/resources/pictures.h).
#include <QPainter>
#include <QPainterPath>

#include "vek/resources/pictures.h"
#include "vek/shell/shell.h"

namespace vek::shell {

namespace res = vek::resources;

namespace {

// Takes the colour as 0xRRGGBB and ignores the top byte: 0x204080 gives red 32, green 64, blue
// 128.
QColor colour(uint32_t rgb) { return QColor(int(rgb >> 16 & 0xFF), int(rgb >> 8 & 0xFF), int(rgb & 0xFF)); }

void paintstroke(QPainter& p, const res::PictureStroke& s) {
    // A pen of None leaves the shape without an outline. The width is in drawing units, so it
    // grows with the scale set in paintpicture.
    p.setPen(s.pen == res::None ? QPen(Qt::NoPen) : QPen(colour(s.pen), s.width, Qt::SolidLine, Qt::FlatCap,
                                                           Qt::MiterJoin));
    p.setBrush(s.fill == res::None ? QBrush(Qt::NoBrush) : QBrush(colour(s.fill)));
    const float* a = s.at;
    QPolygonF points;
    // Turns consecutive value pairs into points; an odd last value is dropped, so a count of 5
    // gives two points.
    for (int i = 0; i + 1 < s.count; i += 2) points << QPointF(a[i], a[i + 1]);
    switch (s.kind) {
    // Line, Rect and Ellipse read the first four values directly: two end points, then x, y, width
    // and height, then a centre and two radii.
    case res::Stroke::Line: p.drawLine(QPointF(a[0], a[1]), QPointF(a[2], a[3])); break;
    case res::Stroke::Polyline: p.drawPolyline(points); break;
    case res::Stroke::Polygon: p.drawPolygon(points); break;
    case res::Stroke::Rect: p.drawRect(QRectF(a[0], a[1], a[2], a[3])); break;
    case res::Stroke::Ellipse: p.drawEllipse(QPointF(a[0], a[1]), a[2], a[3]); break;
    case res::Stroke::Arc: {
        QPainterPath path;
        // The arc is given by a centre, two radii, a start angle and a sweep in degrees. Centre
        // (8,8) with radii 4 and 4 gives the box (4,4,8,8).
        const QRectF box(a[0] - a[2], a[1] - a[3], 2 * a[2], 2 * a[3]);
        // Starts the path on the arc itself. Without this, arcTo would first draw a line from the
        // path's origin to the arc's start.
        path.arcMoveTo(box, a[4]);
        path.arcTo(box, a[4], a[5]);
        p.drawPath(path);
        break;
    }
    }
}

// The drawing at side pixels (logical) for a device pixel ratio.
QPixmap paintpicture(std::span<const res::PictureStroke> strokes, int side, qreal ratio) {
    // Side 24 at ratio 2.0 gives a 48-pixel pixmap. The scale of 48/16 = 3 maps the drawings'
    // 16-unit grid onto it.
    const int pixels = qRound(side * ratio);
    QPixmap pm(pixels, pixels);
    pm.fill(Qt::transparent);
    {
        // The painter lives in its own block so that painting has ended before the pixmap is given
        // its ratio and returned.
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(pixels / 16.0, pixels / 16.0);
        for (const res::PictureStroke& s : strokes) paintstroke(p, s);
    }
    // The ratio makes Qt show the pixmap at side logical pixels.
    pm.setDevicePixelRatio(ratio);
    return pm;
}

}  // namespace

QIcon picture(std::string_view name) {
    const std::span<const res::PictureStroke> strokes = res::picture(name);
    if (strokes.empty()) return {};
    QIcon icon;
    // drawn for each size and scale it is shown at, never scaled
    for (int side : {16, 24, 32})
        for (qreal ratio : {1.0, 2.0}) icon.addPixmap(paintpicture(strokes, side, ratio));
    return icon;
}

}  // namespace vek::shell

/*
 * Draws a process icon into a fixed square from two inputs: the favicon service's icon table and
 * the process type. The static pixmap function does all the drawing and is shared by this widget's
 * paintEvent and by other screens. showsCustomIcon looks up the same normalised key, so it agrees
 * with what pixmap draws. setProcess swaps the name and type and repaints, and any change of the
 * service's icons repaints each view.
 */
#include "ProcessIconView.h"

#include "Helpers/Colors.h"
#include "Helpers/Symbol.h"
#include "Services/FaviconService.h"

#include <QPainter>

ProcessIconView::ProcessIconView(FaviconService *faviconService, const QString &processName,
                                 ProcessType processType, int size, QWidget *parent)
    : QWidget(parent)
    , m_faviconService(faviconService)
    , m_processName(processName)
    , m_processType(processType)
    , m_size(size) {
    setObjectName(QStringLiteral("processIcon"));
    // Fixed to the requested side and transparent to the mouse, so clicks fall through to the row
    // or button holding it.
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // qOverload picks the no-argument update, since QWidget::update is overloaded.
    connect(m_faviconService, &FaviconService::iconsChanged, this, qOverload<>(&QWidget::update));
}

void ProcessIconView::setProcess(const QString &processName, ProcessType processType) {
    m_processName = processName;
    m_processType = processType;
    update();
}

bool ProcessIconView::showsCustomIcon() const {
    return m_faviconService->icons().contains(FaviconService::normalizedKey(m_processName));
}

// ProcessType::Other, and any value the switch does not name, falls through to the secondary
// colour.
QColor ProcessIconView::color(ProcessType type) {
    switch (type) {
    case ProcessType::WebServer:
        return Colors::blue();
    case ProcessType::Database:
        return Colors::purple();
    case ProcessType::Development:
        return Colors::orange();
    case ProcessType::System:
        return Colors::gray();
    case ProcessType::Other:
        break;
    }
    return Colors::secondary();
}

// ProcessType::Other, and any value the switch does not name, falls through to the cube symbol.
QString ProcessIconView::symbolName(ProcessType type) {
    switch (type) {
    case ProcessType::WebServer:
        return QStringLiteral("globe");
    case ProcessType::Database:
        return QStringLiteral("cylinder");
    case ProcessType::Development:
        return QStringLiteral("hammer");
    case ProcessType::System:
        return QStringLiteral("gearshape.2");
    case ProcessType::Other:
        break;
    }
    return QStringLiteral("cube");
}

QPixmap ProcessIconView::pixmap(const FaviconService &faviconService, const QString &processName,
                                ProcessType processType, int size, qreal devicePixelRatio) {
    // Allocated at physical pixel size with the ratio set, so the painter works in logical units:
    // side 32 at ratio 2 is a 64 by 64 pixmap painted as 32 by 32.
    QPixmap box(QSize(size, size) * devicePixelRatio);
    box.setDevicePixelRatio(devicePixelRatio);
    box.fill(Qt::transparent);
    QPainter painter(&box);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const auto &icons = faviconService.icons();
    const auto custom = icons.constFind(FaviconService::normalizedKey(processName));
    if (custom != icons.cend()) {
        // The custom image is scaled to fit 85 % of the side with its aspect ratio kept, then
        // centred. For example, side 32 gives a 27.2 frame, and a 64 by 32 image becomes 27.2 by
        // 13.6, placed at (2.4, 9.2).
        const qreal frame = size * 0.85;
        const QSizeF fitted = QSizeF(custom->size()).scaled(frame, frame, Qt::KeepAspectRatio);
        painter.drawImage(QRectF(QPointF((size - fitted.width()) / 2, (size - fitted.height()) / 2), fitted),
                          *custom);
        return box;
    }
    // Without a custom icon, it draws a circle in the type colour at 15 % with the type's symbol
    // centred on it at 40 % of the side; e.g. a side of 40 gives a 16 symbol.
    const QColor tint = color(processType);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Colors::withOpacity(tint, 0.15));
    painter.drawEllipse(QRectF(0, 0, size, size));
    const QPixmap glyph = Symbol::pixmap(symbolName(processType), size * 0.4, tint, devicePixelRatio);
    // The glyph is centred by its device-independent size, since the pixmap itself is at physical
    // resolution.
    const QSizeF glyphSize = glyph.deviceIndependentSize();
    painter.drawPixmap(QPointF((size - glyphSize.width()) / 2, (size - glyphSize.height()) / 2), glyph);
    return box;
}

// Redraws the full pixmap on each paint at the widget's current ratio; nothing is cached here.
void ProcessIconView::paintEvent(QPaintEvent *) {
    QPainter(this).drawPixmap(
        0, 0, pixmap(*m_faviconService, m_processName, m_processType, m_size, devicePixelRatioF()));
}

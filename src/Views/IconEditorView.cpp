/*
 * Builds the custom-icon control's two widgets and keeps them in step with the shared favicon
 * service. The constructor creates a self-painted icon button, whose drawing and size come from
 * paintIconButton and iconButtonSize. It also builds an editor row (URL field, spinner, fetch and
 * remove buttons, error line) wrapped in a top-edge transition. Every service signal and every
 * keystroke runs refresh, which recomputes tooltips, visibility and the error text from the
 * current state. setEditing is the only place the editing flag changes; it drives the badge
 * animation and the editor's showing together, and any successful fetch closes the editor through
 * closeAndClear.
 */
#include "IconEditorView.h"

#include "Extensions/SpacesAndTabs.h"
#include "Helpers/Colors.h"
#include "Helpers/Fade.h"
#include "Helpers/Fonts.h"
#include "Helpers/NoHighlightButtonStyle.h"
#include "Helpers/ProgressSpinner.h"
#include "Helpers/Symbol.h"
#include "Helpers/TextField.h"
#include "Helpers/TopEdgeTransition.h"
#include "Helpers/UserTextLabel.h"
#include "Services/FaviconService.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr qreal urlTextSize = 11;
constexpr int editorRowPadding = 6;

constexpr qreal fallbackSymbolSize = 20;
// Margin added to the button's left, right and top so the badge can stand outside the icon's box;
// paintIconButton subtracts it again to find the box.
constexpr int badgeOffset = 3;
// The editor's own top margin, so this gap appears and disappears with the editor instead of
// sitting in the screen's layout.
constexpr int gapAboveEditor = 8;

// A button drawn entirely by its owner.
class PaintedButton : public QAbstractButton {
public:
    using Painter = std::function<void(QPainter &, const QSize &, qreal)>;
    using Sizer = std::function<QSize()>;

    // Painting and sizing are delegated to the two callables.
    PaintedButton(Painter painter, Sizer sizer)
        : m_painter(std::move(painter))
        , m_sizer(std::move(sizer)) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        // With a fixed policy the layout uses sizeHint exactly, so when the sizer's answer changes
        // the owner has to call updateGeometry, as setSuppliedIcon does.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override { return m_sizer(); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The ratio is passed on so the owner can render its pixmaps at device resolution.
        m_painter(painter, size(), devicePixelRatioF());
    }

private:
    Painter m_painter;
    Sizer m_sizer;
};

// The editor row's faint rounded background.
class RoundedPanel : public QWidget {
public:
    RoundedPanel() = default;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Colors::primaryAt(0.05));
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
    }
};

QPushButton *symbolButton(const QString &objectName, const QString &symbol, const QColor &color,
                          const QString &help) {
    auto *button = new QPushButton;
    button->setObjectName(objectName);
    button->setStyle(NoHighlightButtonStyle::shared());
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(help);
    const QPixmap pixmap = Symbol::pixmap(symbol, 14, color, button->devicePixelRatioF());
    button->setIcon(QIcon(pixmap));
    // The icon size is given in device-independent units, so the high-resolution pixmap is shown
    // at its intended size and not scaled up again.
    button->setIconSize(pixmap.deviceIndependentSize().toSize());
    return button;
}

} // namespace

IconEditorView::IconEditorView(const QString &rawKey, const Style &style, QWidget *parent)
    : QObject(parent)
    , m_rawKey(rawKey)
    , m_style(style)
    , m_fallbackCircle(Colors::withOpacity(Colors::gray(), 0.1))
    , m_fallbackSymbol(QStringLiteral("terminal"))
    , m_fallbackSymbolColor(Colors::secondary()) {
    // Both ends start at 0 so the badge stays hidden until setEditing first runs the animation.
    m_badgeScale.setDuration(Fade::defaultDuration);
    m_badgeScale.setEasingCurve(QEasingCurve::OutCubic);
    m_badgeScale.setStartValue(0.0);
    m_badgeScale.setEndValue(0.0);

    auto *button = new PaintedButton(
        [this](QPainter &painter, const QSize &size, qreal ratio) { paintIconButton(painter, size, ratio); },
        [this] { return iconButtonSize(); });
    button->setObjectName(QStringLiteral("iconButton"));
    connect(button, &QAbstractButton::clicked, this, &IconEditorView::toggleEditing);
    // The badge is drawn inside paintIconButton, so each animation frame needs a repaint of the
    // button.
    connect(&m_badgeScale, &QVariantAnimation::valueChanged, button, [button] { button->update(); });
    m_iconButton = button;

    auto *editor = new QWidget;
    editor->setObjectName(QStringLiteral("iconEditorContent"));
    if (m_style.centredEditor)
        editor->setFixedWidth(m_style.maximumEditorWidth); // the field takes the room up to the limit
    auto *editorLayout = new QVBoxLayout(editor);
    editorLayout->setContentsMargins(0, gapAboveEditor, 0, 0);
    editorLayout->setSpacing(4);

    auto *row = new RoundedPanel;
    auto *rowLayout = new QHBoxLayout(row);
    // The field spans the row's padding above and below its line; the other items stand in it centred.
    rowLayout->setContentsMargins(editorRowPadding, 0, editorRowPadding, 0);
    rowLayout->setSpacing(m_style.editorRowSpacing);
    auto *link = new QLabel;
    link->setPixmap(
        Symbol::pixmap(QStringLiteral("link"), 10, Colors::secondary(), row->devicePixelRatioF()));
    rowLayout->addWidget(link);

    m_urlField = new TextField;
    m_urlField->setObjectName(QStringLiteral("iconURLField"));
    m_urlField->setFont(Fonts::system(urlTextSize));
    m_urlField->setPlaceholderText(QStringLiteral("e.g. ") + m_style.exampleDomain);
    m_urlField->setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette fieldPalette = m_urlField->palette();
    fieldPalette.setColor(QPalette::Text, Colors::primary());
    fieldPalette.setColor(QPalette::PlaceholderText, Colors::withOpacity(Colors::secondary(), 0.7));
    m_urlField->setPalette(fieldPalette);
    rowLayout->addWidget(m_urlField, 1);
    connect(m_urlField, &QLineEdit::returnPressed, this, &IconEditorView::fetchIcon);
    connect(m_urlField, &QLineEdit::textChanged, this, &IconEditorView::refresh);

    m_spinner = new ProgressSpinner;
    m_spinner->setObjectName(QStringLiteral("iconFetchProgress"));
    rowLayout->addWidget(m_spinner);
    m_fetchButton = symbolButton(QStringLiteral("iconFetchButton"), QStringLiteral("checkmark.circle.fill"),
                                 Colors::green(), QStringLiteral("Fetch icon"));
    connect(m_fetchButton, &QPushButton::clicked, this, &IconEditorView::fetchIcon);
    rowLayout->addWidget(m_fetchButton);
    m_removeButton = symbolButton(QStringLiteral("iconRemoveButton"), QStringLiteral("xmark.circle.fill"),
                                  Colors::red(), QStringLiteral("Remove custom icon"));
    connect(m_removeButton, &QPushButton::clicked, this, &IconEditorView::removeIcon);
    rowLayout->addWidget(m_removeButton);
    const int line = Fonts::lineHeight(urlTextSize);
    // The fetch button may be taller than a text line; the difference is split between the field's
    // top and bottom padding, the odd pixel going below. For example, a line of 14 and a button of
    // 19 give a room of 5, so 8 above and 9 below.
    const int room = qMax(line, m_fetchButton->sizeHint().height()) - line;
    m_urlField->setLinePadding(editorRowPadding + room / 2, editorRowPadding + room - room / 2);
    editorLayout->addWidget(row);

    // The message can name the address the user typed.
    m_errorLine = new UserTextLabel(Fonts::system(10), Colors::red(), 0);
    m_errorLine->setObjectName(QStringLiteral("iconErrorLine"));
    m_errorLine->setAlignment((m_style.centredEditor ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop);
    editorLayout->addWidget(m_errorLine);
    // The transition widget wraps the editor content, and it is what editor() hands to the screen.
    m_editor = new TopEdgeTransition(editor);
    m_editor->setObjectName(QStringLiteral("iconEditor"));

    FaviconService &service = FaviconService::shared();
    // All three signals simply rerun refresh, which rebuilds the whole visible state.
    connect(&service, &FaviconService::iconsChanged, this, &IconEditorView::refresh);
    connect(&service, &FaviconService::isFetchingChanged, this, &IconEditorView::refresh);
    connect(&service, &FaviconService::fetchErrorChanged, this, &IconEditorView::refresh);
    // Any successful fetch, for any key, closes the editor.
    connect(&service, &FaviconService::lastSuccessIDChanged, this, &IconEditorView::closeAndClear);
    // Sets the initial tooltip, button visibility and error line before anything has changed.
    refresh();
}

QAbstractButton *IconEditorView::iconButton() const {
    return m_iconButton;
}

QWidget *IconEditorView::editor() const {
    return m_editor;
}

void IconEditorView::setRawKey(const QString &rawKey) {
    // An unchanged key skips the refresh.
    if (rawKey == m_rawKey)
        return;
    m_rawKey = rawKey;
    refresh();
}

void IconEditorView::setFallback(const QColor &circle, const QString &symbol, const QColor &symbolColor) {
    m_fallbackCircle = circle;
    m_fallbackSymbol = symbol;
    m_fallbackSymbolColor = symbolColor;
    // The button is held through a QPointer, so this is null once the screen has destroyed it.
    if (m_iconButton)
        m_iconButton->update();
}

void IconEditorView::setSuppliedIcon(SuppliedIcon icon) {
    m_suppliedIcon = std::move(icon);
    if (m_iconButton) {
        // The button's size hint depends on the supplied icon's width, so the layout must re-query
        // it.
        m_iconButton->updateGeometry();
        m_iconButton->update();
    }
}

QString IconEditorView::urlInput() const {
    return m_urlField->text();
}

bool IconEditorView::hasCustomIcon() const {
    // Looks the icon up under the normalized key, so raw keys that normalize alike share one icon.
    return FaviconService::shared().icons().contains(FaviconService::normalizedKey(m_rawKey));
}

void IconEditorView::toggleEditing() {
    const bool opening = !m_editing;
    // Closing through the button discards the typed URL and the service's error; opening keeps
    // whatever text was left by removeIcon.
    if (!opening) {
        m_urlField->clear();
        FaviconService::shared().setFetchError(std::nullopt);
    }
    setEditing(opening);
}

void IconEditorView::fetchIcon() {
    const QString url = SpacesAndTabs::trimmed(m_urlField->text());
    // Whitespace-only input does nothing, matching the fetch button being disabled for it in
    // refresh.
    if (url.isEmpty())
        return;
    FaviconService::shared().fetchAndSet(url, m_rawKey);
}

void IconEditorView::removeIcon() {
    FaviconService::shared().removeIcon(m_rawKey);
    // Unlike closeAndClear, the URL text and the fetch error are left as they were.
    setEditing(false);
}

void IconEditorView::closeAndClear() {
    m_urlField->clear();
    FaviconService::shared().setFetchError(std::nullopt);
    setEditing(false);
}

void IconEditorView::setEditing(bool editing) {
    // The guard stops a repeated call from restarting the animation and emitting editingChanged
    // twice.
    if (editing == m_editing)
        return;
    m_editing = editing;
    m_badgeScale.stop();
    // Starting from the current value lets a reversal mid-run continue smoothly. Closing at a
    // scale of 0.6, for example, animates 0.6 to 0 over the full duration.
    m_badgeScale.setStartValue(m_badgeScale.currentValue().toReal());
    m_badgeScale.setEndValue(editing ? 1.0 : 0.0);
    m_badgeScale.start();
    if (m_editor)
        m_editor->setShowing(editing);
    Q_EMIT editingChanged();
}

void IconEditorView::refresh() {
    const FaviconService &service = FaviconService::shared();
    const bool custom = hasCustomIcon();
    if (m_iconButton) {
        m_iconButton->setToolTip(custom ? QStringLiteral("Change or remove icon")
                                        : QStringLiteral("Set icon from URL"));
        m_iconButton->update();
    }
    // While a fetch runs, the spinner takes the fetch button's place, and both live in the same
    // row slot.
    m_spinner->setVisible(service.isFetching());
    m_fetchButton->setVisible(!service.isFetching());
    m_fetchButton->setEnabled(!SpacesAndTabs::trimmed(m_urlField->text()).isEmpty());
    m_removeButton->setVisible(custom);
    const std::optional<QString> error = service.fetchError();
    m_errorLine->setText(error.value_or(QString()));
    // An absent error hides the line entirely rather than leaving an empty gap.
    m_errorLine->setVisible(error.has_value());
}

QSize IconEditorView::iconButtonSize() const {
    // The supplied icon is rendered at ratio 1 just to read its device-independent width. Without
    // one, the default iconSide of 48 gives a button of 54 by 51.
    const int side =
        m_suppliedIcon ? qRound(m_suppliedIcon(1.0).deviceIndependentSize().width()) : m_style.iconSide;
    // Room for the badge, which stands out above and to the right; the box stays centred.
    return {side + 2 * badgeOffset, side + badgeOffset};
}

void IconEditorView::paintIconButton(QPainter &painter, const QSize &size, qreal devicePixelRatio) const {
    // The inverse of iconButtonSize: for a 54 by 51 button the box is 48 by 48 at (3, 3).
    const QRectF box(badgeOffset, badgeOffset, size.width() - 2 * badgeOffset, size.height() - badgeOffset);
    if (m_suppliedIcon) {
        painter.drawPixmap(box.topLeft(), m_suppliedIcon(devicePixelRatio));
    } else if (const auto found =
                   FaviconService::shared().icons().constFind(FaviconService::normalizedKey(m_rawKey));
               found != FaviconService::shared().icons().constEnd()) {
        // The custom image is fitted into a customIconSide square keeping its aspect ratio, then
        // centred in the box. A 100 by 50 image with side 41 becomes 41 by 20.5.
        const QSizeF fitted =
            QSizeF(found->size()).scaled(m_style.customIconSide, m_style.customIconSide, Qt::KeepAspectRatio);
        painter.drawImage(QRectF(box.center() - QPointF(fitted.width(), fitted.height()) / 2, fitted),
                          *found);
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_fallbackCircle);
        painter.drawEllipse(box);
        const QPixmap glyph =
            Symbol::pixmap(m_fallbackSymbol, fallbackSymbolSize, m_fallbackSymbolColor, devicePixelRatio);
        const QSizeF glyphSize = glyph.deviceIndependentSize();
        painter.drawPixmap(box.center() - QPointF(glyphSize.width(), glyphSize.height()) / 2, glyph);
    }

    const qreal scale = m_badgeScale.currentValue().toReal();
    // A scale near zero draws nothing, which covers the closed state and the end of a closing run.
    if (scale <= 0.01)
        return;
    // The badge: a white disc with the pencil cut out of it, on an accent circle that shows through the
    // pencil; its top-right corner 3 right of and 3 above the box's, growing about its centre and fading in.
    const qreal circle = m_style.badgeCircle;
    // With a 48 box at (3, 3) and a circle of 15, the centre is (46.5, 7.5), putting the badge's
    // top-right corner at the button's own corner (54, 0).
    const QPointF centre(box.right() + badgeOffset - circle / 2, box.top() - badgeOffset + circle / 2);
    // Saved and restored so the opacity and the translate-and-scale transform don't leak into
    // later drawing.
    painter.save();
    painter.setOpacity(scale);
    painter.translate(centre);
    painter.scale(scale, scale);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Colors::accent());
    // The accent disc is drawn first so it shows through the pencil cut out of the white symbol
    // drawn over it.
    painter.drawEllipse(QRectF(-circle / 2, -circle / 2, circle, circle));
    const QPixmap pencil = Symbol::pixmap(QStringLiteral("pencil.circle.fill"), m_style.badgeSymbolSize,
                                          Qt::white, devicePixelRatio);
    const QSizeF pencilSize = pencil.deviceIndependentSize();
    painter.drawPixmap(QPointF(-pencilSize.width() / 2, -pencilSize.height() / 2), pencil);
    painter.restore();
}

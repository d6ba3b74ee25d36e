#pragma once

#include <QColor>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QVariantAnimation>

#include <functional>

class QAbstractButton;
class QLabel;
class TextField;
class QPainter;
class QPushButton;
class QWidget;
class ProgressSpinner;
class TopEdgeTransition;

// The custom-icon control of a screen: the icon button, which shows the icon under the raw key and opens
// and closes the editor, and the editor (a URL field with fetch and remove buttons, and the icon
// service's error line). The screen places both widgets in its own layout, the editor right under the
// icon button (or the row that holds it) with no spacing: the editor brings the 8 points that part them,
// which come and go with it. The control keeps the editing flag and the URL text while the screen lives,
// and follows the shared icon service.
class IconEditorView : public QObject {
    Q_OBJECT

public:
    // What differs between the screens that show the control.
    struct Style {
        // The icon's box; the custom image is fitted into customIconSide.
        int iconSide = 48;
        int customIconSide = 41;
        // The badge symbol's size and its circle while the editor is open.
        qreal badgeSymbolSize = 14;
        int badgeCircle = 15;
        // Editor items centred and at most maximumEditorWidth wide, or leading-aligned with no limit.
        bool centredEditor = true;
        int maximumEditorWidth = 200;
        int editorRowSpacing = 4;
        // The domain shown after "e.g. " in the empty URL field.
        QString exampleDomain;
    };

    // Draws the icon when the screen supplies its own (given the device pixel ratio); the control then
    // draws neither its box nor a custom image.
    using SuppliedIcon = std::function<QPixmap(qreal devicePixelRatio)>;

    IconEditorView(const QString &rawKey, const Style &style, QWidget *parent);

    QAbstractButton *iconButton() const;
    QWidget *editor() const;

    QString rawKey() const { return m_rawKey; }
    void setRawKey(const QString &rawKey);
    // The look without a custom icon: a circle filling the box behind a 20-point symbol.
    void setFallback(const QColor &circle, const QString &symbol, const QColor &symbolColor);
    void setSuppliedIcon(SuppliedIcon icon);

    bool isEditing() const { return m_editing; }
    QString urlInput() const;
    bool hasCustomIcon() const;

    // The icon button: opens the editor, or closes it and clears the text and the service's error.
    void toggleEditing();
    // Fetches the icon from the URL text trimmed of spaces and tabs; nothing when that is empty.
    void fetchIcon();
    // Drops the custom icon and closes the editor, keeping the text and the error.
    void removeIcon();

Q_SIGNALS:
    void editingChanged();

private:
    void setEditing(bool editing);
    void refresh();
    void closeAndClear();
    void paintIconButton(QPainter &painter, const QSize &size, qreal devicePixelRatio) const;
    QSize iconButtonSize() const;

    QString m_rawKey;
    Style m_style;
    QColor m_fallbackCircle;
    QString m_fallbackSymbol;
    QColor m_fallbackSymbolColor;
    SuppliedIcon m_suppliedIcon;
    bool m_editing = false;
    QVariantAnimation m_badgeScale;

    QPointer<QAbstractButton> m_iconButton;
    QPointer<TopEdgeTransition> m_editor;
    TextField *m_urlField = nullptr;
    QPushButton *m_fetchButton = nullptr;
    ProgressSpinner *m_spinner = nullptr;
    QPushButton *m_removeButton = nullptr;
    QLabel *m_errorLine = nullptr;
};

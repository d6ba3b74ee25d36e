#include "TopEdgeTransition.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>

TopEdgeTransition::TopEdgeTransition(QWidget *content, QWidget *parent)
    : QWidget(parent)
    , m_content(content) {
    content->setParent(this);
    content->installEventFilter(this);
    setSizePolicy(content->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    m_animation.setDuration(duration);
    m_animation.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_progress = value.toReal();
        if (m_opacity)
            m_opacity->setOpacity(m_progress);
        updateGeometry();
        placeContent();
    });
    connect(&m_animation, &QVariantAnimation::finished, this, &TopEdgeTransition::settle);
    hide();
}

void TopEdgeTransition::setShowing(bool showing) {
    if (showing == m_showing)
        return;
    m_showing = showing;
    if (!m_content)
        return;
    // A transition turned back half-way goes back from where it stands.
    m_animation.stop();
    m_animation.setStartValue(m_progress);
    m_animation.setEndValue(showing ? 1.0 : 0.0);
    if (!m_opacity) {
        m_opacity = new QGraphicsOpacityEffect(m_content);
        m_opacity->setOpacity(m_progress);
        m_content->setGraphicsEffect(m_opacity);
    }
    // What is going away takes no more clicks.
    m_content->setAttribute(Qt::WA_TransparentForMouseEvents, !showing);
    updateGeometry();
    placeContent();
    show();
    m_animation.start();
}

void TopEdgeTransition::settle() {
    // Drawing through the effect costs: the content draws plainly again at rest.
    if (m_content)
        m_content->setGraphicsEffect(nullptr);
    setVisible(m_showing);
    updateGeometry();
    placeContent();
}

// A width the content's own hints give, held to the limits set on the content, as a layout would hold it.
int TopEdgeTransition::boundedWidth(int width) const {
    return qBound(m_content->minimumWidth(), width, m_content->maximumWidth());
}

QSize TopEdgeTransition::sizeHint() const {
    if (!m_content)
        return {};
    const int width = boundedWidth(m_content->sizeHint().width());
    return {width, heightForWidth(width)};
}

QSize TopEdgeTransition::minimumSizeHint() const {
    if (!m_content)
        return {};
    return {boundedWidth(m_content->minimumSizeHint().width()), sizeHint().height()};
}

bool TopEdgeTransition::hasHeightForWidth() const {
    return m_content && m_content->hasHeightForWidth();
}

int TopEdgeTransition::heightForWidth(int width) const {
    return m_content ? qRound(contentHeight(width) * m_progress) : 0;
}

int TopEdgeTransition::contentHeight(int width) const {
    return m_content->hasHeightForWidth() ? m_content->heightForWidth(width) : m_content->sizeHint().height();
}

bool TopEdgeTransition::eventFilter(QObject *watched, QEvent *event) {
    // The content's own size changes (a line that comes under a field) take effect at once.
    if (watched == m_content && event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        placeContent();
    }
    return QWidget::eventFilter(watched, event);
}

void TopEdgeTransition::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    placeContent();
}

void TopEdgeTransition::placeContent() {
    if (!m_content)
        return;
    const int height = contentHeight(width());
    m_content->setGeometry(0, this->height() - height, width(), height);
}

#pragma once

#include <QWidget>

// The title of a group of settings, shown in small capitals-style upper case ("General" reads GENERAL).
class SectionHeader : public QWidget {
    Q_OBJECT

public:
    explicit SectionHeader(const QString &title, QWidget *parent = nullptr);
};

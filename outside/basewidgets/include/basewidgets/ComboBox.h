#pragma once
// A combo box whose drop-down list follows the style sheet (a QListView in
// place of the platform's own pop-up).

#include <QComboBox>

class ComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit ComboBox(QWidget *parent = nullptr);
};

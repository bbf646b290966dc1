#pragma once

#include "ui/common/frameless.h"

#include <QComboBox>
#include <QLineEdit>

/// A dialog with a list to choose from and a line to type into, as the feedback form's type and address.
class ListDialog : public FramelessDialog {
public:
    ListDialog()
        : FramelessDialog(nullptr)
        , list(new QComboBox(this))
        , field(new QLineEdit(this))
    {
        setCard();
        setFixedSize(420, 300);
        list->setGeometry(40, 60, 240, 32);
        list->addItems({"One", "Two", "Three"});
        field->setGeometry(40, 120, 240, 32);
    }

    QComboBox* const list;
    QLineEdit* const field;
};

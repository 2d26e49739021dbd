#pragma once
// The warning of the writer's sensitive-word check: remove the classified
// information (OK, 1024) or send the mail encrypted (Cancel, 4194304).

#include "basewidgets/Messagebox.h"

class ConfirmEncrptyDialog : public Messagebox {
    Q_OBJECT
public:
    explicit ConfirmEncrptyDialog(QWidget *parent = nullptr);
};

#pragma once

// The Save and Cancel buttons at the foot of the edit dialogs.

#include <QBoxLayout>
#include <QPushButton>

namespace tilm {

// Adds a row with cmdSave (the default button) and cmdCancel to layout.
inline void AddSaveCancelRow(QWidget* owner, QBoxLayout* layout, QPushButton*& cmdSave,
                             QPushButton*& cmdCancel) {
    auto* buttons = new QHBoxLayout;
    cmdSave = new QPushButton(owner);
    cmdSave->setObjectName(QStringLiteral("cmdSave"));
    cmdSave->setDefault(true);
    cmdCancel = new QPushButton(owner);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    buttons->addWidget(cmdSave);
    buttons->addWidget(cmdCancel);
    layout->addLayout(buttons);
}

}  // namespace tilm

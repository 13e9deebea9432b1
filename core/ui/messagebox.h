#pragma once

// Shows the messages of logic code as message boxes.

namespace tilm {

// Installs the QMessageBox presenter for ShowUserMessage.
void InstallMessageBoxPresenter();

}  // namespace tilm

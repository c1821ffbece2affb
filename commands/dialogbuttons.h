// The button row the dialogs of this folder end with.
#pragma once

class QDialog;
class QHBoxLayout;
class QPushButton;

// A right-aligned row of ok ("okButton": the default, accepts) and, when given, cancel
// ("cancelButton": rejects), for the caller to add to the dialog's layout.
QHBoxLayout *okCancelRow(QDialog *dialog, QPushButton *ok, QPushButton *cancel = nullptr);

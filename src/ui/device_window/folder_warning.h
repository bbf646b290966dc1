#pragma once

class QMessageBox;
class QWidget;

/// The warning that a chosen folder cannot be written to. Not yet shown; it deletes itself when closed.
QMessageBox* createReadOnlyFolderWarning(QWidget* parent);

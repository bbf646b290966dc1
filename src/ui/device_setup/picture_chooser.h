#pragma once

#include <QString>

class QDialog;

/// Asks for one file, starting in the home folder. Empty when the user cancels, and when `owner`
/// closes or is destroyed meanwhile.
QString choosePicture(QDialog* owner, const QString& caption, QString filter);

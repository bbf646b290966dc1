#pragma once

#include <QStringList>

// What the features that need a module show where it cannot be used, in Chinese and in English.

/// The chat, on the page of an agent that it cannot show, says so in place of the page, and still closes.
void expectChatSays(const QStringList& texts);

/// The scanner says so over its picture, switches the camera off, and leaves the key to be typed.
void expectScannerSays(const QStringList& texts);

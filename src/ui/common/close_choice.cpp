#include "ui/common/close_choice.h"

#include "core/app_signals.h"

#include <QCoreApplication>

QString keepRunningChoice()
{
    return AppSignals::instance().isTrayAvailable()
               ? QCoreApplication::translate("CloseChoice", "最小化到系统托盘")
               : QCoreApplication::translate("CloseChoice", "最小化窗口");
}

#pragma once

#include <QImage>

class CaptureSource;

/// Makes the pictures of one recording: the screen as displayed, centred on black. GUI thread.
/// Their size is fixed at the start, and is landscape so that turning the device fills it.
class RecordFrameComposer {
public:
    /// The longer side first, both rounded down to even. Invalid when nothing is left of a side.
    static QSize landscapeEvenSize(QSize size);

    explicit RecordFrameComposer(CaptureSource& source);

    /// The previous picture again while the screen has not changed or cannot be read; black at first.
    QImage compose();

private:
    CaptureSource& m_source;
    QImage m_composed;
    qint64 m_composedKey = 0;
    int m_composedAngle = 0;
};

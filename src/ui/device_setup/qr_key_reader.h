#pragma once

#include "core/safe_bytes.h"
#include "platform/program_module.h"

#include <QFutureWatcher>
#include <QObject>

#include <memory>

class QImage;

struct QrReading {
    bool pictureLoaded = true;
    safe_bytes key; ///< Empty when the picture holds no code whose text is Base64.
    /// Whether there was a detector to look with. Without one, no picture ever yields a key.
    platform::ModuleState detector = platform::ModuleState::Usable;

    /// The key as the user sees and types it.
    QString hexKey() const;
};

/// Reads product keys from QR codes. It lives on the GUI thread and searches on the global thread
/// pool, one picture at a time. A new request replaces the one under way.
class QrKeyReader : public QObject {
    Q_OBJECT

public:
    explicit QrKeyReader(QObject* parent = nullptr);
    ~QrKeyReader() override;

    void readFrame(const QImage& frame);
    void readFile(const QString& path);
    /// Makes the detector, if no search has yet, and tells in a reading without a key whether there is one.
    void prepare();

    /// Drops the request under way without waiting for it.
    void cancel();
    bool isBusy() const { return m_request != nullptr; }

signals:
    void finished(const QrReading& reading);

private:
    class Detector;

    void watch(const QFuture<QrReading>& search);

    std::shared_ptr<Detector> m_detector; ///< Shared with searches that outlive the reader.
    QFutureWatcher<QrReading>* m_request = nullptr;
};

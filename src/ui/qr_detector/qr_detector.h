#pragma once

#include <QString>

#include <string>
#include <vector>

class QImage;

/// Finds QR codes in pictures. Detectors come from a module of their own, loaded at the first scan,
/// because few sessions scan a code and the library is large. One thread at a time.
class QrDetector {
public:
    virtual ~QrDetector() = default;

    /// The texts of the codes in an RGB888 picture. Throws `std::exception` on the library's errors.
    virtual std::vector<std::string> detectAndDecode(const QImage& picture) = 0;
};

/// What the module exports under `kMakeQrDetectorFunction`. The models in `modelsFolder` improve the
/// search; without them the detector still works.
using MakeQrDetector = QrDetector*(const QString& modelsFolder);
inline constexpr char kQrDetectorModule[] = "tarnix_qr_detector";
inline constexpr char kMakeQrDetectorFunction[] = "tarnixMakeQrDetector";

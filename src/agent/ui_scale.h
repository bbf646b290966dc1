#pragma once

#include <QtGlobal>

#include <algorithm>
#include <cmath>

/// The factor, from 1 to 2, by which an overlay is drawn larger.
class UiScale {
public:
    /// False when that is as good as no change.
    bool set(double factor)
    {
        factor = std::clamp(factor, 1.0, 2.0);
        if (std::abs(factor - m_factor) < 0.001)
            return false;
        m_factor = factor;
        return true;
    }

    double operator()(double length) const { return length * m_factor; }
    /// In whole pixels, at least one.
    int px(double length) const { return std::max(1, qRound(length * m_factor)); }

private:
    double m_factor = 1;
};

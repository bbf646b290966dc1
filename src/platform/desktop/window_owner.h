#pragma once

class QWidget;

namespace platform {

/// An owned window stays above its owner, is minimised with it and has no task-bar entry; with a null
/// `owner` it stands alone again. A visible window that changes between the two is hidden for the change,
/// and comes back unactivated; one that only changes owners stays up.
void setWindowOwner(QWidget* window, QWidget* owner);

} // namespace platform

#pragma once

namespace platform {

/// Makes a write to a connection that its peer has closed fail, where it would end the process.
/// For libraries that do not see to this themselves. Holds for the whole process from then on.
void surviveBrokenConnections();

} // namespace platform

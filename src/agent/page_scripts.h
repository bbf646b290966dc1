#pragma once

#include <string>

// The JavaScript that the web view runner puts into pages. Any thread.

// The functions through which a page reports to the runner.
inline constexpr char kLoadingStartBinding[] = "__wv_loading_start";
inline constexpr char kLoadingDoneBinding[] = "__wv_loading_done";
inline constexpr char kUrlChangedBinding[] = "__wv_url_changed";

// For every new document.
const std::string& forceSameWindowScript();
const std::string& loadingNotificationScript();
const std::string& urlNotificationScript();
const std::string& forceLightColorSchemeScript();

// For the current document.
/// Locks or unlocks its text inputs and the buttons that belong to them.
const std::string& interactionScript(bool enabled);
const std::string& resizeEventScript();

/// Reads the first argument of a page's call, a JSON array. False unless that is a string.
bool parseFirstJsonString(const std::string& arguments, std::string& output);

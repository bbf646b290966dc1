#pragma once

/// The device's key code for a host virtual-key code, or -1 when the key has none.
int vkToAndroidKeyCode(int virtualKey);

/// False for the keys that the host keyboard may not press, such as power, volume and the media keys.
bool isForwardableKeyCode(int keyCode);

#pragma once

/// Starts this program again inside tools/sandbox, unless it runs there already.
void enterSandbox(int argc, char** argv);

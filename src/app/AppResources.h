#pragma once

namespace auscult {

// Registers the compiled-in row icons and application icon. The resources
// live in a static library, so their registration must be called for.
void initAppResources();

}  // namespace auscult

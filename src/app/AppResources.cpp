#include "app/AppResources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE names a function in the global namespace.
static void initQrcFiles()
{
  Q_INIT_RESOURCE(icons);
  Q_INIT_RESOURCE(app);
}

namespace auscult {

void initAppResources()
{
  static const bool registered = (initQrcFiles(), true);
  (void)registered;
}

}  // namespace auscult

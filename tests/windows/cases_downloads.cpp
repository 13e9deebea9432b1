// The logger download windows.
#include "frmdownloadriva.h"
#include "windowcases.h"

using namespace tilm;

namespace tilmtest {
namespace {

const int registered = AddWindowCases({
    {QStringLiteral("DownloadRiva"), false,
     [](WindowWorld& w) -> QWidget* { return new frmDownloadRiva(&w.main()); }},
});

}  // namespace
}  // namespace tilmtest

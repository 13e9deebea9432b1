// The read-out of a click on a time chart: its time and its value on
// every Y axis.
#include <QMessageBox>

#include "frmgraphs.h"
#include "graphwindowmath.h"
#include "messages.h"

namespace tilm {

void frmGraphs::PointClicked(TimeTab tab, double x, double y) {
    QcpChart* chart = chartOf(tab);
    if (chart->seriesCount() == 0) return;
    const QStringList names = chart->axisTitles();
    std::vector<ReadoutAxis> axes;
    for (int k = 1; k <= names.size(); ++k) {
        const auto [lo, hi] = chart->axisRange(k);
        axes.push_back(ReadoutAxis{names[k - 1], lo, hi});
    }
    ShowUserMessage(MessageIcon::None, QString(), ReadoutText(x, y, axes));
}

}  // namespace tilm

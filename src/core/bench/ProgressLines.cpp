#include "core/bench/ProgressLines.h"

QList<QByteArray> ProgressLines::Feed(const QByteArray& bytes)
{
    QList<QByteArray> lines;
    qsizetype from = 0;
    while (from < bytes.size()) {
        const qsizetype end = bytes.indexOf('\n', from);
        const qsizetype stop = end < 0 ? bytes.size() : end;
        if (!skipping_) {
            if (partial_.size() + (stop - from) > maxLine_) {
                skipping_ = true;
                partial_.clear();
                ++dropped_;
            } else {
                partial_.append(bytes.constData() + from, stop - from);
            }
        }
        if (end < 0)
            break;
        if (!skipping_)
            lines << partial_;
        partial_.clear();
        skipping_ = false;
        from = end + 1;
    }
    return lines;
}

#include "core/report/BoundedHtml.h"

#include <QList>

namespace BoundedHtml {

namespace {

struct Open
{
    QString name;
    bool kept;
};

bool IsVoid(const QString& name)
{
    static const char* const names[] = {"area",  "base", "br",   "col",   "embed",  "hr",    "img",
                                        "input", "link", "meta", "param", "source", "track", "wbr"};
    for (const char* n : names)
        if (name == QLatin1String(n))
            return true;
    return false;
}

bool IsTableScope(const QString& name)
{
    return name == QLatin1String("table");
}

// Index of the innermost open element named one of `names`, looked for no further out than the innermost
// table (a cell of an outer table is not closed by a cell of an inner one); -1 when there is none.
qsizetype InnermostBeforeTable(const QList<Open>& stack, std::initializer_list<const char*> names)
{
    for (qsizetype i = stack.size() - 1; i >= 0; --i) {
        for (const char* n : names)
            if (stack[i].name == QLatin1String(n))
                return i;
        if (IsTableScope(stack[i].name))
            return -1;
    }
    return -1;
}

// The tag's name, lower case, from just after "<" or "</"; empty when it is none.
QString TagName(QStringView tag)
{
    if (tag.isEmpty() || !(tag[0].isLetter() && tag[0].unicode() < 128))
        return QString();
    qsizetype n = 1;
    while (n < tag.size() && (tag[n].isLetterOrNumber() && tag[n].unicode() < 128))
        ++n;
    return tag.first(n).toString().toLower();
}

// Where the tag that starts at `at` ("<") ends (the index after its ">"), honouring quoted attribute values;
// -1 when it does not end within `reach`.
qsizetype TagEnd(const QString& html, qsizetype at, qsizetype reach)
{
    QChar quote;
    const qsizetype last = qMin(html.size(), at + reach);
    for (qsizetype i = at + 1; i < last; ++i) {
        const QChar c = html[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char('>')) {
            return i + 1;
        }
    }
    return -1;
}

constexpr qsizetype kMaxOpen = 256;

} // namespace

QString Bound(const QString& given, const Limits& limits)
{
    const QString html = given.size() > limits.maxChars ? given.first(limits.maxChars) : given;
    QString out;
    out.reserve(html.size());
    QList<Open> stack;
    int tables = 0; // kept tables open
    int kept = 0;   // kept elements open
    int elements = 0;
    const auto pop = [&](qsizetype to) {
        while (stack.size() > to) {
            const Open o = stack.takeLast();
            if (o.kept) {
                --kept;
                if (IsTableScope(o.name))
                    --tables;
            }
        }
    };
    qsizetype i = 0;
    while (i < html.size()) {
        const qsizetype lt = html.indexOf(QLatin1Char('<'), i);
        if (lt < 0) {
            out += QStringView(html).sliced(i);
            break;
        }
        out += QStringView(html).sliced(i, lt - i);
        i = lt;
        const QStringView rest = QStringView(html).sliced(lt + 1);
        const bool closing = rest.startsWith(QLatin1Char('/'));
        const bool special = rest.startsWith(QLatin1Char('!')) || rest.startsWith(QLatin1Char('?'));
        if (special && rest.startsWith(QLatin1String("!--"))) {
            // A comment is left out whole.
            const qsizetype end = html.indexOf(QLatin1String("-->"), lt + 4);
            i = end < 0 ? html.size() : end + 3;
            continue;
        }
        const QString name = special ? QString() : TagName(rest.sliced(closing ? 1 : 0));
        if (!special && name.isEmpty()) {
            out += QLatin1String("&lt;"); // a "<" that starts no tag is text
            ++i;
            continue;
        }
        const qsizetype end = TagEnd(html, lt, limits.maxTagChars);
        if (end < 0) {
            // A tag that never ends (or too long to be markup): left out up to its end, or the text's.
            const qsizetype gt = html.indexOf(QLatin1Char('>'), lt);
            i = gt < 0 ? html.size() : gt + 1;
            continue;
        }
        const QStringView tag = QStringView(html).sliced(lt, end - lt);
        i = end;
        if (special) {
            if (rest.startsWith(QLatin1String("!doctype"), Qt::CaseInsensitive))
                out += tag;
            continue;
        }
        if (closing) {
            qsizetype at = -1;
            for (qsizetype k = stack.size() - 1; k >= 0; --k) {
                if (stack[k].name == name) {
                    at = k;
                    break;
                }
                // An end tag does not reach out of a table it is not in.
                if (IsTableScope(stack[k].name) && name != QLatin1String("table"))
                    break;
            }
            if (at < 0)
                continue;
            const bool wasKept = stack[at].kept;
            pop(at);
            if (wasKept)
                out += tag;
            continue;
        }
        // The end tags a new element implies.
        if (name == QLatin1String("td") || name == QLatin1String("th")) {
            if (const qsizetype at = InnermostBeforeTable(stack, {"td", "th"}); at >= 0)
                pop(at);
        } else if (name == QLatin1String("tr")) {
            if (const qsizetype at = InnermostBeforeTable(stack, {"tr"}); at >= 0)
                pop(at);
        } else if (name == QLatin1String("tbody") || name == QLatin1String("thead") || name == QLatin1String("tfoot")) {
            if (const qsizetype at = InnermostBeforeTable(stack, {"tbody", "thead", "tfoot"}); at >= 0)
                pop(at);
        } else if (name == QLatin1String("li") || name == QLatin1String("option")) {
            if (!stack.isEmpty() && stack.last().name == name)
                pop(stack.size() - 1);
        } else if (name == QLatin1String("p")) {
            if (!stack.isEmpty() && stack.last().name == name)
                pop(stack.size() - 1);
        }
        const bool selfClosing = tag.endsWith(QLatin1String("/>"));
        const bool isVoid = IsVoid(name) || selfClosing;
        const bool isTable = IsTableScope(name);
        const bool keep = elements < limits.maxElements && (isVoid || kept < limits.maxDepth) &&
                          (!isTable || tables < limits.maxTableDepth);
        if (keep) {
            ++elements;
            out += tag;
        }
        // Past its bound the stack forgets what was left out, so no search through it grows with the page.
        if (!isVoid && (keep || stack.size() < kMaxOpen)) {
            stack.append(Open{name, keep});
            if (keep) {
                ++kept;
                if (isTable)
                    ++tables;
            }
        }
    }
    return out;
}

} // namespace BoundedHtml

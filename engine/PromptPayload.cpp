/*
 * Serialises a string map as one compact JSON object. encode writes the fields in QMap order, with
 * commas between them. appendJsonString quotes and escapes each key and each value.
 */
#include "PromptPayload.h"

namespace {

void appendJsonString(QString &out, const QString &text)
{
    out += QLatin1Char('"');
    // Walks UTF-16 code units, so surrogate pairs and other non-ASCII text pass through unescaped.
    for (QChar c : text) {
        switch (c.unicode()) {
        case '"': out += QStringLiteral("\\\""); break;
        case '\\': out += QStringLiteral("\\\\"); break;
        // Escaping "/" is optional in JSON but is always done here.
        case '/': out += QStringLiteral("\\/"); break;
        case '\b': out += QStringLiteral("\\b"); break;
        case '\f': out += QStringLiteral("\\f"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += QLatin1Char('"');
}

} // namespace

namespace PromptPayload {

QString encode(const QMap<QString, QString> &fields)
{
    // QMap iterates in ascending key order.
    QString out = QStringLiteral("{");
    // An empty map gives "{}". Otherwise, e.g. {"a":"x/y"} gives {"a":"x\/y"}.
    for (auto field = fields.cbegin(); field != fields.cend(); ++field) {
        if (field != fields.cbegin())
            out += QLatin1Char(',');
        appendJsonString(out, field.key());
        out += QLatin1Char(':');
        appendJsonString(out, field.value());
    }
    return out + QLatin1Char('}');
}

} // namespace PromptPayload

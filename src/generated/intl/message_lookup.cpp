/*
 * Turns a catalogue's JSON text into messages and builds each message's final text. fromResource
 * reads the embedded file and hands it to fromJsonText, which stores every message as a list of
 * pieces; find then gives the message for a key, and calling that message joins its pieces with
 * the arguments.
 */
#include "generated/intl/message_lookup.h"

#include <QFile>

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace trevalo::intl {

QString Message::operator()(std::initializer_list<QString> arguments) const
{
    // A plain text is returned as a shared QString, without building a new one.
    if (pieces_.size() == 1 && std::holds_alternative<QString>(pieces_.front()))
        return std::get<QString>(pieces_.front());
    QString text;
    for (const Piece &piece : pieces_) {
        if (const auto *literal = std::get_if<QString>(&piece)) {
            text += *literal;
        } else {
            const auto index = std::size_t(std::get<int>(piece));
            // Argument numbers count from 0: pieces "Hi ", 0, "!" with the argument "Ana" give "Hi
            // Ana!". A number with no matching argument adds nothing.
            if (index < arguments.size())
                text += *(arguments.begin() + index);
        }
    }
    return text;
}

static QString fromWire(const std::string &text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

MessageLookup MessageLookup::fromJsonText(const std::string &text)
{
    const auto json = nlohmann::json::parse(text);
    MessageLookup lookup;
    lookup.localeName_ = fromWire(json.at("localeName").get<std::string>());
    for (const auto &[key, value] : json.at("messages").items()) {
        std::vector<Message::Piece> pieces;
        if (value.is_string()) {
            pieces.emplace_back(fromWire(value.get<std::string>()));
        } else if (value.is_array()) {
            for (const auto &piece : value) {
                // Negative and fractional numbers are not unsigned, so they end in the exception
                // below.
                if (piece.is_string())
                    pieces.emplace_back(fromWire(piece.get<std::string>()));
                else if (piece.is_number_unsigned())
                    pieces.emplace_back(piece.get<int>());
                else
                    throw std::runtime_error("message " + key + ": a piece must be a text or an argument number");
            }
        } else {
            throw std::runtime_error("message " + key + ": expected a text or a list of pieces");
        }
        lookup.messages_.emplace(key, Message(std::move(pieces)));
    }
    return lookup;
}

std::optional<MessageLookup> MessageLookup::fromResource(const QString &code)
{
    QFile file(QStringLiteral(":/intl/messages_%1.json").arg(code));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return fromJsonText(file.readAll().toStdString());
}

const Message *MessageLookup::find(std::string_view key) const
{
    // The map's transparent comparison lets a string_view be searched without making a
    // std::string. The returned pointer lives as long as the catalogue's entry.
    const auto it = messages_.find(key);
    return it == messages_.end() ? nullptr : &it->second;
}

} // namespace trevalo::intl

#pragma once

#include <QString>

#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace trevalo::intl {

// One message of a catalogue: literal pieces and argument numbers, joined
// with nothing in between. A plain message is a single literal piece and is
// returned as it stands; nothing in a text is ever interpreted.
class Message {
public:
    using Piece = std::variant<QString, int>;

    explicit Message(std::vector<Piece> pieces) : pieces_(std::move(pieces)) {}

    QString operator()(std::initializer_list<QString> arguments) const;
    const std::vector<Piece> &pieces() const { return pieces_; }

private:
    std::vector<Piece> pieces_;
};

// The catalogue of one language, read from its catalogue file
// (":/intl/messages_<code>.json", compiled into the program).
class MessageLookup {
public:
    // The catalogue of a language code, or none when the program holds no
    // catalogue file for it. Throws std::runtime_error for a malformed file.
    static std::optional<MessageLookup> fromResource(const QString &code);
    // Reads a catalogue file's text.
    static MessageLookup fromJsonText(const std::string &text);

    const QString &localeName() const { return localeName_; }
    const std::map<std::string, Message, std::less<>> &messages() const { return messages_; }
    const Message *find(std::string_view key) const;

private:
    QString localeName_;
    std::map<std::string, Message, std::less<>> messages_;
};

} // namespace trevalo::intl

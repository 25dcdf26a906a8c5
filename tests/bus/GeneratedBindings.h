// Generated bindings of the shape real Ivy applications bind: an anchored head word, then
// "Key=value" fields joined by \s+ or a blank, values captured as (\S*), (\d*) or (.*),
// alternations, optional groups, sometimes (?i) or a final $, now and then an unanchored one;
// with messages that match them and messages that nearly do. Deterministic for a given seed.
#pragma once

#include <cstddef>
#include <random>
#include <string>
#include <vector>

namespace tarlo::test {

class CBindingGenerator {
public:
    struct Binding {
        std::string regexp;
        bool caseless = false;
        std::vector<std::string> parts; // how to write a message: see Sample
    };

    explicit CBindingGenerator(unsigned seed) : m_random(seed) {}

    Binding Next()
    {
        Binding binding;
        binding.caseless = Chance(10);
        const bool anchored = !Chance(5);
        std::string& re = binding.regexp;
        if (binding.caseless)
            re += "(?i)";
        if (anchored)
            re += "^";
        const std::string head = Head();
        re += head;
        binding.parts.push_back("L" + head);
        const int fields = Pick(0, 4);
        for (int i = 0; i < fields; ++i) {
            const bool stretchy = Chance(50);
            re += stretchy ? "\\s+" : " ";
            binding.parts.push_back(stretchy ? "S" : "L ");
            const std::string key = Syllable() + Syllable() + "=";
            const int kind = Pick(0, 9);
            if (kind == 0) {
                // An alternation of words.
                const std::string a = Syllable(), b = Syllable() + Syllable(), c = Syllable();
                re += key + "(" + a + "|" + b + "|" + c + ")";
                binding.parts.push_back("L" + key);
                binding.parts.push_back("A" + a + "|" + b + "|" + c);
            } else if (kind == 1 && i + 1 == fields) {
                // An optional last field: " Key=(\S*)" that may be absent.
                re.erase(re.size() - (stretchy ? 3 : 1));
                binding.parts.pop_back();
                re += "( " + key + "(\\S*))?";
                binding.parts.push_back("O " + key);
            } else {
                const char* captures[] = {"(\\S*)", "(\\d*)", "(\\S*)", "(\\d*)", "(.*)", "(\\S*)", "(\\d+)"};
                const char* capture = captures[Pick(0, 6)];
                re += key + capture;
                binding.parts.push_back("L" + key);
                binding.parts.push_back(std::string("C") + capture);
            }
        }
        if (Chance(15))
            re += "$";
        return binding;
    }

    // A message the binding matches (as long as its parts are what Next made).
    std::string Sample(const Binding& binding)
    {
        std::string message;
        for (const std::string& part : binding.parts) {
            const std::string rest = part.substr(1);
            switch (part[0]) {
            case 'L':
                message += binding.caseless ? MixCase(rest) : rest;
                break;
            case 'S':
                message += Chance(70) ? " " : (Chance(50) ? "  " : "\t");
                break;
            case 'A': {
                std::vector<std::string> words;
                std::size_t start = 0;
                for (std::size_t bar; (bar = rest.find('|', start)) != std::string::npos; start = bar + 1)
                    words.push_back(rest.substr(start, bar - start));
                words.push_back(rest.substr(start));
                message += words[static_cast<std::size_t>(Pick(0, static_cast<int>(words.size()) - 1))];
                break;
            }
            case 'O':
                if (Chance(60))
                    message.append(binding.caseless ? MixCase(rest) : rest).append(Token());
                break;
            case 'C':
                if (rest == "(\\d*)")
                    message += Digits(0);
                else if (rest == "(\\d+)")
                    message += Digits(1);
                else if (rest == "(.*)")
                    message.append(Token()).append(" ").append(Token());
                else
                    message += Token();
                break;
            default:
                break;
            }
        }
        if (Chance(30) && binding.regexp.back() != '$')
            message.append(" ").append(Token()); // trailing text only an unanchored end allows
        return message;
    }

    // A message that looks like one of the binding's but may well not match it.
    std::string NearMiss(const Binding& binding)
    {
        std::string message = Sample(binding);
        switch (Pick(0, 4)) {
        case 0: // a letter of the head changed
            message[static_cast<std::size_t>(Pick(0, std::min<int>(4, static_cast<int>(message.size()) - 1)))] ^= 0x01;
            break;
        case 1: // cut short
            message.resize(message.size() / 2);
            break;
        case 2: // a letter in another case
            for (char& c : message) {
                if (c >= 'a' && c <= 'z') {
                    c = static_cast<char>(c - 'a' + 'A');
                    break;
                }
            }
            break;
        case 3: // something before it
            message.insert(0, Token().append(" "));
            break;
        default: // a digit where digits are expected turned into a letter
            for (char& c : message) {
                if (c >= '0' && c <= '9') {
                    c = 'x';
                    break;
                }
            }
            break;
        }
        return message;
    }

    int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }
    bool Chance(int percent) { return Pick(0, 99) < percent; }

private:
    std::string Syllable()
    {
        static const char* const syllables[] = {
            "Air",    "craft", "Level", "Flight", "Add",  "Shared", "Strip", "Pos",   "ition", "Color",
            "Sector", "Radar", "Track", "Plan",   "Mode", "Beacon", "Route", "Fix",   "Alt",   "Speed",
            "Head",   "ing",   "Call",  "Sign",   "Wind", "Time",   "Ctl",   "Ack",   "Req",   "Set",
            "Get",    "Info",  "Zone",  "Point",  "Way",  "Map",    "View",  "Layer", "Clear", "Ance"};
        return syllables[Pick(0, static_cast<int>(std::size(syllables)) - 1)];
    }
    // Heads of families that share their start, as real applications name their messages.
    std::string Head()
    {
        const int family = Pick(0, 59);
        std::mt19937 familyRandom(static_cast<unsigned>(family) * 7919u);
        static const char* const roots[] = {"Aircraft", "Add", "Flight", "Radar", "Sector", "Track", "Strip", "Plan"};
        std::string head = roots[familyRandom() % std::size(roots)];
        head += Syllable();
        head += Syllable();
        if (Chance(50))
            head += Syllable();
        return head;
    }
    std::string Token()
    {
        static const char* const tokens[] = {"PAO",         "AF1234",        "red", "0", "12.5",  "x-y_z",
                                             "caf\xc3\xa9", "\xe3\xa9\x80x", "",    "N", "FL350", "2026-12-22"};
        return tokens[Pick(0, static_cast<int>(std::size(tokens)) - 1)];
    }
    std::string Digits(int least)
    {
        std::string digits;
        const int count = Pick(least, 6);
        for (int i = 0; i < count; ++i)
            digits.push_back(static_cast<char>('0' + Pick(0, 9)));
        return digits;
    }
    std::string MixCase(std::string text)
    {
        for (char& c : text) {
            if (Chance(30) && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
                c ^= 0x20;
        }
        return text;
    }

    std::mt19937 m_random;
};

} // namespace tarlo::test

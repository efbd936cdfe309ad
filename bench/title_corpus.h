#pragma once

// Provider-like titles for the search and filmography benchmarks: names built from the words of
// the real channel lists in ../shared/testdata (or a fixed word list when it is missing), dressed
// the way provider catalogs dress them (country and service prefixes, running numbers, years in
// brackets, quality tags, a second script). Deterministic: the same seed gives the same titles.

#include <cstdint>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace zuno::bench {

inline std::vector<std::string> corpusWords() {
    std::set<std::string> words;
    std::ifstream in(std::string(ZUNO_TESTDATA_DIR) + "/m3u/iptv-org-all.m3u");
    std::string line;
    while (std::getline(in, line) && words.size() < 6000) {
        if (line.rfind("#EXTINF", 0) != 0) continue;
        const auto comma = line.rfind(',');
        if (comma == std::string::npos) continue;
        std::string word;
        for (char c : line.substr(comma + 1) + " ") {
            if (c == ' ' || c == '(' || c == ')' || c == '[' || c == ']' || c == '\r') {
                if (word.size() >= 3) words.insert(word);
                word.clear();
            } else {
                word.push_back(c);
            }
        }
    }
    if (words.size() < 100) {
        for (const char* w : {"Dark", "Night", "River", "Empire", "Shadow", "Last", "Storm", "Blue", "City", "Queen", "Matrix",
                              "Road", "Ocean", "Winter", "Fire", "Secret", "Garden", "Silent", "Golden", "Wild", "Heart",
                              "Lost", "Kingdom", "Island", "Summer", "Hunter", "Story", "Crown", "Amélie", "Über"}) {
            words.insert(w);
        }
    }
    return {words.begin(), words.end()};
}

// `count` titles, one in five with a genre, cast and director list.
struct CorpusTitle {
    std::string title;
    std::string clean;  // the name without its dressing
    int year = 0;
    std::string genre, cast, director;
};

inline std::vector<CorpusTitle> corpusTitles(std::size_t count, std::uint32_t seed = 7) {
    static const std::vector<std::string> words = corpusWords();
    static const std::vector<std::string> prefixes = {"", "", "", "EN | ", "FR - ", "|NF| ", "DE: ", "4K-EN | ", "[VIP] ", "01. "};
    static const std::vector<std::string> suffixes = {"", "", "", " FHD", " 4K", " (HEVC)", " HD", " [Multi-Sub]", " S01", ""};
    static const std::vector<std::string> others = {"", "", "", "", "", "", " | Тёмная ночь", " | 暗い夜", " / Σκοτάδι", ""};
    static const std::vector<std::string> genres = {"Drama", "Comédie", "Action", "Crime / Thriller", "Science Fiction"};
    std::mt19937 random(seed);
    std::vector<CorpusTitle> titles;
    titles.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        CorpusTitle t;
        const std::size_t length = 1 + random() % 4;
        for (std::size_t w = 0; w < length; ++w) t.clean += (w ? " " : "") + words[random() % words.size()];
        t.year = 1950 + static_cast<int>(random() % 75);
        const std::string year = random() % 2 ? " (" + std::to_string(t.year) + ")" : "";
        t.title = prefixes[random() % prefixes.size()] + t.clean + others[random() % others.size()] + year +
                  suffixes[random() % suffixes.size()];
        if (i % 5 == 0) {
            t.genre = genres[random() % genres.size()];
            t.cast = words[random() % words.size()] + " " + words[random() % words.size()] + ", " +
                     words[random() % words.size()] + " " + words[random() % words.size()];
            t.director = words[random() % words.size()] + " " + words[random() % words.size()];
        }
        titles.push_back(std::move(t));
    }
    return titles;
}

}  // namespace zuno::bench

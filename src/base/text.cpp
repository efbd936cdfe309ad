// Implemented with the text helpers.

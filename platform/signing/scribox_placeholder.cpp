// Replaced by the signing engine.

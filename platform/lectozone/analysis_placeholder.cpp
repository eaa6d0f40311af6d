// Replaced by the content-stream analysis.

// Test doubles of the platform layer.

// Filled in with the screen snapshot.

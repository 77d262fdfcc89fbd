"""Stand-in asset pack generator: builds every file the manifest lists (programmer art, particle
lists, skeletons, sounds, videos, fonts) so the game is complete before a real artist's pack."""

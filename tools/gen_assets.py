#!/usr/bin/env python3
"""Builds the stand-in asset pack: python3 tools/gen_assets.py --manifest assets/manifest --out PACK"""
import os
import sys

# The build runs this from the source tree; keep compiled caches out of it.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from assetgen.driver import main  # noqa: E402

if __name__ == '__main__':
    sys.exit(main())

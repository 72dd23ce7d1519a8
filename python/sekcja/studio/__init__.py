"""The studio: sekcja's page in the browser, served locally.

    python3 -m sekcja.studio [--port N] [--host H]

serves a page that draws a section, its signature curve and its buckling
modes, the design strengths, and the box column of the deck, beside a JSON
API (POST /api/deck, /api/signature, /api/buckle, /api/dsm).  The page is
plain HTML, CSS and JavaScript shipped in the package (static/): it needs
no network and no JavaScript library.

create_app() builds the Flask application; serve() runs it.
"""

from .app import DEFAULT_HOST, DEFAULT_PORT, Limits, create_app, serve, server

__all__ = ["create_app", "serve", "server", "Limits", "DEFAULT_HOST", "DEFAULT_PORT"]

-- Lenses, column layout 5 of 5 (1 is the newest).
CREATE TABLE Lenses (
  IdLens INTEGER PRIMARY KEY,
  Ref TEXT,
  Label TEXT,
  Model3DName TEXT,
  IdBrand INTEGER,
  Weight REAL,
  IdPbrMaterial INTEGER);
INSERT INTO Lenses VALUES
  (10, 'LX-10', 'Zoom 10', 'lens_10', 1, 3.5, 1),
  (11, 'LX-11', 'Zoom 11', NULL, 1, NULL, NULL),
  (12, NULL, 'Adapter', NULL, 2, NULL, NULL);

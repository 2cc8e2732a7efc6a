-- Lenses, column layout 1 of 5 (1 is the newest).
CREATE TABLE Lenses (
  IdLens INTEGER PRIMARY KEY,
  Ref TEXT,
  Label TEXT,
  Model3DName TEXT,
  IdBrand INTEGER,
  Weight REAL,
  IdPbrMaterial INTEGER,
  IdLensType INTEGER,
  MinFValue REAL,
  MaxFValue REAL,
  LuminosityLossW REAL,
  LuminosityLossT REAL,
  LuminosityLoss REAL);
INSERT INTO Lenses VALUES
  (10, 'LX-10', 'Zoom 10', 'lens_10', 1, 3.5, 1, 1, 1.8, 2.4, NULL, 0.2, NULL),
  (11, 'LX-11', 'Zoom 11', NULL, 1, NULL, NULL, 2, NULL, NULL, NULL, NULL, 0.15),
  (12, NULL, 'Adapter', NULL, 2, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 0);

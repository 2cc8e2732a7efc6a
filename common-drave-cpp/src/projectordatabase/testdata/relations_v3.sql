-- Relations, column layout 3 of 3 (1 is the newest).
CREATE TABLE Relations (
  IdProjector INTEGER NOT NULL,
  IdLens INTEGER NOT NULL,
  CommercialRatioMin REAL,
  CommercialRatioMax REAL,
  FormulaRatioLWSW TEXT,
  FormulaRatioLTSW TEXT,
  FormulaRatioLWL TEXT,
  FormulaRatioLTL TEXT,
  ImageCirclePolygon TEXT,
  IsDefault INTEGER,
  CenterLensX REAL,
  CenterLensY REAL,
  PRIMARY KEY (IdProjector, IdLens));
INSERT INTO Relations VALUES
  (2, 10, 1.2, 2.0, NULL, NULL, NULL, NULL, NULL, 0, NULL, NULL),
  (1, 11, 0.8, 1.2, '1,1*SW+0,01', NULL, NULL, NULL, '[{"x":-1,"y":-0.6},{"x":1,"y":-0.6},{"x":1,"y":0.6},{"x":-1,"y":0.6}]', 1, 0.1, -0.2),
  (1, 10, 1.5, 3.0, NULL, NULL, NULL, NULL, '[{"x":-0.5,"y":-0.3},{"x":0.5}]', 0, NULL, NULL),
  (2, 12, NULL, NULL, NULL, NULL, NULL, NULL, 'not json', 0, NULL, NULL);

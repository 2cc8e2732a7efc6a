-- Rows for the material resolution tests, on top of base_tables, series,
-- projectors_v1, lenses_v1, relations_v1 and frames_v1.
DELETE FROM PbrMaterial;
DELETE FROM Projectors;
DELETE FROM Lenses;
DELETE FROM Relations;
INSERT INTO PbrMaterial (IdPbrMaterial, Label) VALUES
  (9, 'LensBody'), (2, 'Chassis grey'), (4, ''), (5, 'LensBody'), (6, 'LensOff'), (7, 'LensOn'),
  (8, 'lensbody'), (10, 'LensOn '), (11, 'Lens own');
INSERT INTO Projectors (IdProjector, Label, Model3DName, IdPbrMaterial) VALUES
  (1, 'Body with mesh', 'body_a', 2),
  (2, 'No material', NULL, NULL),
  (3, 'Missing material', NULL, 99),
  (4, 'Unlabelled material', NULL, 4);
INSERT INTO Lenses (IdLens, Label, Model3DName, IdPbrMaterial) VALUES
  (7, 'Unrelated', NULL, 11),
  (10, 'Zoned', 'lens_zones', 11),
  (11, 'Glass only', 'lens_glass', NULL),
  (13, 'Procedural', 'lens_procedural', NULL);
INSERT INTO Relations (IdProjector, IdLens, IsDefault) VALUES
  (1, 11, 0), (1, 10, 1), (1, 13, 1), (2, 13, 0), (3, 8, 1);
